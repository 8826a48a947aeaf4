#pragma once

namespace station {

// Maps the font families that the forms name and this machine may lack to installed ones,
// with Qt's font substitution (a substitute is used only where the family itself is missing).
// The cell log's "Ubuntu Mono" is served by Inconsolata, a monospace family of the same
// narrow advance (half an em), so that a log line fits the log's box; then by a wider
// monospace and a CJK monospace. Process-wide; calling it again changes nothing.
void map_form_fonts();

}  // namespace station
