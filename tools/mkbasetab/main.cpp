// mkbasetab: builds the base table member BASE.DAT (the facility pictures of
// the base editor) from its picture sources (data/bases/*.txt).
#include "../artlib/art_source.h"

int main(int argc, char** argv)
{
    return art_build_main(ART_BASETAB, argc, argv);
}
