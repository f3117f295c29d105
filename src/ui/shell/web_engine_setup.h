#pragma once

namespace valtrove {

// Must run before the application object exists: QtWebEngine needs shared
// GL contexts, and Chromium refuses to start as root with its sandbox on,
// so the sandbox is switched off for root only.
void PrepareWebEngine();

}  // namespace valtrove
