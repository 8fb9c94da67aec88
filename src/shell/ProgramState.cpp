#include "shell/ProgramState.h"

#include "schema/Database.h"

namespace kx {

ProgramState& state()
{
    static ProgramState s;
    // The data layer's messages follow the interface language too.
    static const bool languageShared = (DbError::setLanguageSource([] { return state().Idioma; }), true);
    Q_UNUSED(languageShared);
    return s;
}

}  // namespace kx
