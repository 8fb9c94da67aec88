#include "shell/ProgramState.h"

namespace kx {

ProgramState& state()
{
    static ProgramState s;
    return s;
}

}  // namespace kx
