// Draw path (animated search, step numbers, best path) and Contrast path.

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <algorithm>

#include "myverifier.h"
#include "picture/picture.h"
#include "search_rules.h"

void Myverifier::mymethoddraw() {
    run_handler("Draw path", [this] {
        picture::destroyAllWindows();
        // Each run draws on a fresh copy of the maze, so `img` stays clean for the next strategy.
        imgtemp = img.clone();
        id = methodslect->currentIndex();
        key = methodslect->currentText().toStdString();
        // The selector's index becomes the model's strategy id. crosswaychoice maps 0 to central,
        // 1 to right and 2 to left.
        micromouse = std::make_unique<ReMicromouse>(wallinfo(), id);
        std::tuple<int, verifier::Cell, verifier::StepMap> result;
        try {
            result = mazesearch();
        } catch (const verifier::SearchError& e) {
            // Prefixes the strategy's name so the message says which strategy failed.
            throw verifier::SearchError(key + ": " + e.what() + ".");
        }
        const auto& [flag, destination, mapstep] = result;
        if (stepcheckbox->isChecked()) stepdraw(mapstep);
        // mazesearch returns flag 1 on every return, and its failures arrive as SearchError
        // instead. So the best path is drawn whenever its checkbox is ticked.
        if (flag && bestpathcheckbox->isChecked()) spurt(destination);
        // The result is stored only in entries whose name equals the selector's text. If no entry
        // matches, nothing is kept for the contrast.
        for (auto& [name, picture] : imgdict) {
            if (name == key) picture = imgtemp.clone();
        }
        contrastbutton->setEnabled(true);
    });
}

std::tuple<int, verifier::Cell, verifier::StepMap> Myverifier::mazesearch() {
    ReMicromouse& m = *micromouse;
    // explore ends with a walk back to (0, 0), which rebuilds m.mapstep toward the start cell. So
    // value() has a map to return here.
    const verifier::Exploration run = verifier::explore(m, [&] {
        verifier::draw_trail_bar(imgtemp, m.mouse_x, m.mouse_y, m.dir, cv::Scalar(255, 255, 255));
        picture::imshow(key, imgtemp);
        pause(std::max(1, pacing.explore));
    });
    return {1, run.destination, m.mapstep.value()};
}

void Myverifier::objectgoto(int dx, int dy) {
    ReMicromouse& m = *micromouse;
    verifier::PathOptions options;
    options.before_move = [&] {
        // The colour is fetched again before every move from the selector's current index.
        verifier::strategy_colour(methodslect->currentIndex(), color);
        verifier::draw_trail_bar(imgtemp, m.mouse_x, m.mouse_y, m.dir, color);
        picture::imshow(key, imgtemp);
        pause(std::max(1, pacing.best_path));
    };
    verifier::follow_step_map(m, dx, dy, options);
}

void Myverifier::spurt(verifier::Cell dest) {
    objectgoto(dest.first, dest.second);
    // before_move draws only before each move, so the bar in the arrival cell is drawn here.
    verifier::draw_trail_bar(imgtemp, micromouse->mouse_x, micromouse->mouse_y, micromouse->dir,
                             color);
    picture::imshow(key, imgtemp);
}

void Myverifier::stepdraw(const verifier::StepMap& mapstep) {
    verifier::draw_step_numbers(imgtemp, mapstep);
    picture::imshow(key, imgtemp);
    pause(std::max(1, pacing.steps));
}

void Myverifier::mycontrast() {
    run_handler("Contrast path", [this] {
        picture::destroyAllWindows();
        // One picture built from every entry in `imgdict`, including pictures from earlier runs.
        picture::imshow("contrast", verifier::make_mosaic(imgdict));
        // Without a time limit: ends on a key, or when a picture window is closed.
        pause(0);
    });
}
