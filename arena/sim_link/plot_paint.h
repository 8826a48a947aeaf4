#pragma once

// The live plot drawn straight onto the window. The plotting widget draws each replot into a
// see-through picture of its own, which every repaint then blends over the widget's background;
// drawn straight, a repaint draws the plot's items once, over the background, and nothing else.

class QCustomPlot;
class QObject;

namespace station {

// From now on `plot`'s repaints draw its items directly (what it shows stays the same); the
// filter that does so is returned, a child of `plot`, and deleting it restores the widget's own
// painting.
QObject* paint_plot_directly(QCustomPlot* plot);

// Shows what changed in `plot` at its next repaint: a repaint alone where the plot is drawn
// directly, a replot otherwise.
void show_plot_changes(QCustomPlot* plot);

}  // namespace station
