// The bare client of bench_tool: loads the report named on its command line
// into a fresh root with LoadFromFile and deletes the model, as any client
// of the shared library would. Exit status 0 when the report loaded.

#include <TarvelModel/TarvelModel.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    TarvelNode* root = new TarvelNode(TarvelBasicNode::SetCode);
    const int loaded = root->LoadFromFile(QelUnicodeString(argv[1]), 1);
    root->Delete();
    return loaded == 0 ? 0 : 1;
}
