#pragma once

class QDial;

namespace station {

// Keeps the dial's face in its own colour while the dial is disabled. The widget style draws
// a disabled dial without its face (only the rim, in the button colour that the dial's style
// sheet background gives), so the page behind it shows through: grey on a disabled page,
// from the window's rule for disabled widgets. The dial is then drawn as an enabled one.
void keep_dial_face(QDial* dial);

}  // namespace station
