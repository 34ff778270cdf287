// mkstores: builds the item catalogue member STORES.DAT from its picture
// sources (data/stores/*.txt).
#include "../artlib/art_source.h"

int main(int argc, char** argv)
{
    return art_build_main(ART_STORES, argc, argv);
}
