#pragma once

#include <exception>
#include <functional>

namespace quorvel::reporting {

// Where a failure of a preview window's command goes: the window's owner decides (the
// application shows it in its error box). The report engine knows no window of its owner's,
// and nothing a command throws crosses Qt's event loop. Called on the user-interface thread;
// it must not throw.
using ErrorReporter = std::function<void(std::exception_ptr)>;

} // namespace quorvel::reporting
