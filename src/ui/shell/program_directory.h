#pragma once
#include <QString>

namespace valtrove {

// The folder of the running executable, ending in a separator. The help
// file and both preview files live there.
QString ProgramDirectory();

}  // namespace valtrove
