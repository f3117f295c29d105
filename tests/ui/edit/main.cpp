// The internal editor's tests, one program: each test class in turn.

#include "test_support.h"

int runTestEditor(int argc, char** argv);
int runTestEditorSave(int argc, char** argv);
int runTestEditorTags(int argc, char** argv);
int runTestEditorWidgets(int argc, char** argv);

int main(int argc, char** argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    return valtrove::test::runTestClasses(argc, argv,
                                          {runTestEditor, runTestEditorSave, runTestEditorTags, runTestEditorWidgets});
}
