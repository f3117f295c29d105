// The builder window's tests, one program: each test class in turn.

#include "test_support.h"

// Passes the command line and the test classes' entry points to one shared runner; a class
// declared here but left out of main()'s list builds without its tests running.
int runTestBuilder(int argc, char** argv);
int runTestBuilderHistory(int argc, char** argv);
int runTestCodePage(int argc, char** argv);
int runTestMenuChecks(int argc, char** argv);
int runTestProjectFiles(int argc, char** argv);
int runTestSettingsPage(int argc, char** argv);
int runTestUpdatePages(int argc, char** argv);
int runTestWorkflow(int argc, char** argv);

int main(int argc, char** argv)
{
    // QTEST_MAIN would set this path for QFINDTESTDATA; a hand-written main() must do so before
    // tests run.
    QTEST_SET_MAIN_SOURCE_PATH
    return valtrove::test::runTestClasses(argc, argv,
                                          {runTestBuilder, runTestBuilderHistory, runTestCodePage, runTestMenuChecks,
                                           runTestProjectFiles, runTestSettingsPage, runTestUpdatePages,
                                           runTestWorkflow});
}
