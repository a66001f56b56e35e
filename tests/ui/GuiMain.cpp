/*
 * Hands the command line to the shared GUI test runner and returns its result.
 */
#include "support/GuiTest.h"

int main(int argc, char** argv) {
    return quorbel::test::runGuiTests(argc, argv);
}
