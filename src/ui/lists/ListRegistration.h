#pragma once

namespace tavrel {

// Registers the list layout types with the layout manager, and the help
// view and the comment view with the screen controllers. Idempotent; call
// once at start, before the first skill screen is built.
void registerListLayouts();

}  // namespace tavrel
