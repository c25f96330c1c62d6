#pragma once

#include <QIcon>

namespace quorvel::reporting {

// An icon of the preview window's toolbar by its name ("print", "zoom-in"), drawn from the
// SVG files built into the program.
QIcon previewIcon(const char* name);

} // namespace quorvel::reporting
