// The search model's operations that span more than one cell.

#include "re_micromouse.h"
#include "search_rules.h"

void ReMicromouse::mapstepedit(int dx, int dy) {
    mapstep = verifier::build_step_map(mapblock, dx, dy);
}

void ReMicromouse::objectgoto(int dx, int dy) { verifier::follow_step_map(*this, dx, dy); }

std::pair<int, verifier::Cell> ReMicromouse::mazesearch() {
    return {1, verifier::explore(*this).destination};
}

void ReMicromouse::spurt(verifier::Cell dest) {
    objectgoto(dest.first, dest.second);
    turnback();
    objectgoto(0, 0);
}
