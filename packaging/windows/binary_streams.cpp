// Linked into every Windows program: standard output and error carry the bytes the program
// prints, as elsewhere, instead of a carriage return before every newline.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace
{
struct BinaryStreams
{
    BinaryStreams()
    {
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
    }
};
const BinaryStreams s_binaryStreams;
}  // namespace
