#pragma once

#include "shell/ProgramState.h"

namespace kx::test {

// The program's state as a log window of this station alone finds it: no
// view or list brought back from before, the local user, Spanish, and quick
// entry off.
inline void freshLogState()
{
    ProgramState& s = state();
    s.ModeVista.clear();
    s.LlistaRecuperada = 0;
    s.UsuariXarxa = QStringLiteral("Local");
    s.Idioma = 0;
    s.ModeTACLog = false;
}

}  // namespace kx::test
