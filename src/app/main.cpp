#include "app/application.h"
#include "app/web_engine_setup.h"

int main(int argc, char** argv)
{
    valtrove::PrepareWebEngine();
    valtrove::Application app(argc, argv);
    return 0;
}
