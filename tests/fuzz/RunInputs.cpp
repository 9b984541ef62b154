#include "FuzzTarget.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

// Runs a fuzz target once over each file named on the command line, for
// builds without libFuzzer: the seeds and the inputs kept from earlier finds
// become ordinary tests.
int main (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        std::ifstream file (argv[i], std::ios::binary);

        if (! file)
        {
            std::fprintf (stderr, "cannot read %s\n", argv[i]);
            return 1;
        }

        const std::vector<std::uint8_t> bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput (bytes.data(), bytes.size());
    }

    std::printf ("%d inputs run\n", argc - 1);
    return 0;
}
