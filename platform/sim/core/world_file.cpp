/*
 * Reads an <sdf> world document into a WorldSpec. load checks the root and its <world> element,
 * reads physics, the scene background and the saved-state poses, then walks the world's direct
 * children. Each <model> is flattened into collision and visual prisms, a ground-plane colour and
 * camera sensors, and each <include> only adds a warning. Nested models are added recursively with
 * their poses composed onto their parent's.
 */
#include "world_file.h"

#include <cmath>
#include <map>

namespace sim {

namespace {

enum class GeometryKind { solid, plane, other };

class WorldLoader {
public:
    // reader_ carries the source name used in error messages.
    WorldLoader(WorldSpec& world, const std::string& source) : world_(world), reader_(source) {}

    void load(const pugi::xml_document& doc) {
        const pugi::xml_node sdf = doc.document_element();
        if (std::string(sdf.name()) != "sdf") {
            throw ModelFileError(reader_.source() + ": the root element is <" + sdf.name() +
                                 ">, a world file has <sdf>");
        }
        const pugi::xml_node world = sdf.child("world");
        if (!world) reader_.fail(sdf, "holds no <world> element");
        if (world.attribute("name")) world_.name = world.attribute("name").value();
        read_physics(world);
        read_scene(world);
        // read_state runs before the model loop so that a saved pose, matched by model name,
        // replaces the pose written on a direct child model.
        read_state(world);
        for (pugi::xml_node child : world.children()) {
            const std::string kind = child.name();
            if (kind == "model") {
                const std::string name = child.attribute("name").value();
                Pose at = reader_.pose(child);
                const auto found = state_poses_.find(name);
                if (found != state_poses_.end()) at = found->second;
                add_model(child, at);
            } else if (kind == "include") {
                world_.warnings.push_back(element_path(child) + ": included models (" +
                                          reader_.text(child, "uri", "?") + ") are not loaded");
            }
        }
    }

private:
    void read_physics(const pugi::xml_node& world) {
        const pugi::xml_node physics = world.child("physics");
        if (!physics) return;
        // Step size and real-time factor keep the WorldSpec defaults when absent; a step above 0.1
        // s is refused.
        world_.step_size = reader_.positive(physics, "max_step_size", world_.step_size);
        if (world_.step_size > 0.1) reader_.fail(physics.child("max_step_size"), "above 0.1 s");
        world_.real_time_factor =
            reader_.positive(physics, "real_time_factor", world_.real_time_factor);
    }

    void read_scene(const pugi::xml_node& world) {
        const pugi::xml_node scene = world.child("scene");
        // The colour needs a <background> element; its fourth number is read but not kept.
        if (!scene || !scene.child("background")) return;
        const std::vector<double> c = reader_.numbers(scene, "background", 4, {0.7, 0.7, 0.7, 1});
        world_.background = {c[0], c[1], c[2]};
    }

    // Model poses of the saved state, which the simulator applies after loading.
    void read_state(const pugi::xml_node& world) {
        const pugi::xml_node state = world.child("state");
        if (!state) return;
        for (pugi::xml_node model : state.children("model")) {
            // State models without a <pose> keep the pose written on the model.
            if (model.child("pose"))
                state_poses_[model.attribute("name").value()] = reader_.pose(model);
        }
    }

    GeometryKind read_geometry(const pugi::xml_node& geometry, Shape& shape) {
        // Missing geometry yields other without a warning, while an unrecognised one also warns,
        // naming its first child element.
        if (!geometry) return GeometryKind::other;
        if (const pugi::xml_node box = geometry.child("box")) {
            const std::vector<double> s = reader_.numbers(box, "size", 3, {1, 1, 1});
            // Zero sizes pass; only a negative one fails.
            if (s[0] < 0 || s[1] < 0 || s[2] < 0) reader_.fail(box.child("size"), "negative size");
            shape.kind = Shape::box;
            shape.size = {s[0], s[1], s[2]};
            return GeometryKind::solid;
        }
        if (const pugi::xml_node cyl = geometry.child("cylinder")) {
            shape.kind = Shape::cylinder;
            // Radius and length go to size.x and size.z, where make_prism reads them.
            shape.size = {reader_.positive(cyl, "radius", 0.5), 0,
                          reader_.positive(cyl, "length", 1)};
            return GeometryKind::solid;
        }
        if (const pugi::xml_node sphere = geometry.child("sphere")) {
            shape.kind = Shape::sphere;
            shape.size = {reader_.positive(sphere, "radius", 0.5), 0, 0};
            return GeometryKind::solid;
        }
        if (geometry.child("plane")) return GeometryKind::plane;
        const pugi::xml_node first = geometry.first_child();
        world_.warnings.push_back(element_path(geometry) + ": geometry <" +
                                  std::string(first ? first.name() : "") + "> is not modelled");
        return GeometryKind::other;
    }

    // The script name wins when it is known, then diffuse, then ambient; only the first three
    // numbers are kept. Without a material, or with none of these, the Color default is returned.
    Color read_material(const pugi::xml_node& visual) {
        Color c;
        const pugi::xml_node material = visual.child("material");
        if (!material) return c;
        const std::string script = reader_.text(material.child("script"), "name", "");
        if (!script.empty() && material_color(script, c)) return c;
        for (const char* key : {"diffuse", "ambient"}) {
            if (material.child(key)) {
                const std::vector<double> v = reader_.numbers(material, key, 4, {});
                return {v[0], v[1], v[2]};
            }
        }
        return c;
    }

    void add_model(const pugi::xml_node& model, const Pose& at) {
        // Each link's pose is composed onto the model's, and its collisions and visuals become
        // separate prism lists.
        for (pugi::xml_node link : model.children("link")) {
            const Pose link_pose = at.then(reader_.pose(link));
            for (pugi::xml_node collision : link.children("collision")) {
                Shape shape;
                shape.name = collision.attribute("name").value();
                shape.pose = reader_.pose(collision);
                const GeometryKind kind = read_geometry(collision.child("geometry"), shape);
                // Plane and unrecognised collisions add nothing.
                if (kind == GeometryKind::solid) {
                    world_.collisions.push_back(make_prism(shape, link_pose));
                }
            }
            for (pugi::xml_node visual : link.children("visual")) {
                Shape shape;
                shape.name = visual.attribute("name").value();
                shape.pose = reader_.pose(visual);
                shape.color = read_material(visual);
                const GeometryKind kind = read_geometry(visual.child("geometry"), shape);
                if (kind == GeometryKind::solid) {
                    world_.visuals.push_back(make_prism(shape, link_pose));
                } else if (kind == GeometryKind::plane) {
                    world_.ground_plane = true;
                    world_.ground = shape.color;
                }
            }
            for (pugi::xml_node sensor : link.children("sensor")) {
                // Sensors of any other type are ignored.
                if (std::string(sensor.attribute("type").value()) != "camera") continue;
                world_.cameras.push_back(
                    read_camera_sensor(reader_, sensor, link_pose, link.attribute("name").value()));
            }
        }
        for (pugi::xml_node nested : model.children("model")) {
            // Nested models compose onto the model pose `at`, not onto any link's pose.
            add_model(nested, at.then(reader_.pose(nested)));
        }
    }

    WorldSpec& world_;
    XmlReader reader_;
    std::map<std::string, Pose> state_poses_;
};

}  // namespace

// Errors name `source`, and the returned world records it.
WorldSpec parse_world(const std::string& text, const std::string& source) {
    pugi::xml_document doc;
    parse_xml(doc, text, source);
    WorldSpec world;
    world.source = source;
    WorldLoader(world, source).load(doc);
    return world;
}

WorldSpec load_world(const std::string& path) { return parse_world(read_text_file(path), path); }

// Only a ground plane is added; step size, factor and colours keep their defaults.
WorldSpec empty_world() {
    WorldSpec world;
    world.source = "(empty world)";
    world.ground_plane = true;
    return world;
}

}  // namespace sim
