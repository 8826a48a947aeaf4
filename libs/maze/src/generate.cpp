/*
 * Builds the station's world generator by parsing a template file or the built-in template into
 * soup.
 */
#include "maze/generate.h"

#include "world_document.h"
#include "world_template.h"

namespace generate {

Generate::Generate(const std::optional<std::string>& file) {
    // The returned <mymark> node is recorded so later inserts go in front of it.
    set_mark(file ? maze::load_world_template_file(soup, *file)
                  : maze::load_world_template(soup, maze::builtin_world_template(),
                                              "built-in world template"));
}

}  // namespace generate
