#pragma once
// A main window for the views under test: it holds the grid and records the operations the views
// start, one line each ("reslot 0 40", "install-file 0 -1", ...).

#include "ui/MainWindow.h"

#include <string>
#include <utility>
#include <vector>

namespace quorbel::test {

struct FakeMainWindow : MainWindow {
    void RefreshViews() override { calls.push_back("refresh"); }
    void InstallFromFile(Genus genus, int slot) override { record("install-file", genus, slot); }
    void InstallFromFolder(Genus genus, int slot) override { record("install-folder", genus, slot); }
    void InstallPath(const std::filesystem::path& path, Genus genus, int slot) override {
        record("install-path " + path.string(), genus, slot);
    }
    void ReslotBreed(Genus genus, std::uint8_t slot) override { record("reslot", genus, slot); }
    void ReslotBreeds(Genus genus, const std::vector<std::uint8_t>& slots) override {
        std::string line = "reslot-many " + std::to_string(genusIndex(genus));
        for (const std::uint8_t slot : slots) {
            line += " " + std::to_string(slot);
        }
        calls.push_back(line);
    }
    void DoDelete(Genus genus, std::uint8_t slot) override { record("delete", genus, slot); }

    void record(const std::string& what, Genus genus, int slot) {
        calls.push_back(what + " " + std::to_string(genusIndex(genus)) + " " + std::to_string(slot));
    }
    // The calls so far, emptied.
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
};

} // namespace quorbel::test
