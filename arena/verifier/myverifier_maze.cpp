// The verifier's maze reader and Draw maze.

#include <QComboBox>
#include <QPushButton>

#include <algorithm>
#include "maze_reader.h"

#include "myverifier.h"
#include "picture/picture.h"

// Combobox index 1 selects the Pillars character set and any other index, including -1 for an
// empty box, selects Spaces. The file named by `filename` is read on every call, so each handler
// sees the file as it is when it runs.
verifier::MazeGrid Myverifier::wallinfo() const {
    const auto charset = combobox->currentIndex() == 1 ? verifier::WallCharset::Pillars
                                                       : verifier::WallCharset::Spaces;
    return verifier::read_maze_file(filename.toStdString(), charset);
}

cv::Mat& Myverifier::block(cv::Mat& img, const verifier::MazeGrid& array, int x, int y) {
    return verifier::paint_cell_walls(img, array, x, y);
}

void Myverifier::mymakemaze() {
    run_handler("Draw maze", [this] {
        img = verifier::blank_picture();
        const verifier::MazeGrid grid = wallinfo();
        // `r` is passed as the x argument and `c` as the y argument of `block`, one cell at a
        // time. std::max(1, ...) stops a pacing of 0 from becoming pause(0), which waits for a key
        // without a time limit.
        for (int r = 0; r < verifier::kMazeSize; ++r) {
            for (int c = 0; c < verifier::kMazeSize; ++c) {
                try {
                    img = block(img, grid, r, c);
                } catch (const std::out_of_range& e) {
                    throw std::runtime_error(filename.toStdString() + ": " + e.what());
                }
                picture::imshow("maze", img);
                pause(std::max(1, pacing.maze_cell));
            }
        }
        // The finished maze goes into the first picture entry. Draw path is enabled only now,
        // because it copies `img` as the base for every strategy's picture.
        imgdict[0].second = img.clone();
        methoddrawbutton->setEnabled(true);
    });
}
