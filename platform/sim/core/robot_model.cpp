/*
 * Turns URDF text into a RobotModel, whose prisms and sensor poses are in the root link's frame,
 * plus drive, laser and camera specs. UrdfLoader::load works in a fixed order: first the named
 * materials, then the link and joint tree with each link's pose, then the gazebo elements. The
 * gazebo step only records colors, sensors and plug-ins. After it come the bodies, and last the
 * drive plug-ins and sensors, which need the link poses and joint names gathered before them.
 * Errors go through reader_.fail with the offending XML node, and features the simulator leaves
 * out are added to the model's warnings.
 */
#include "robot_model.h"

#include "ros_names.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace sim {

namespace {

// A joint as read from the file: its parent and child link names and the child's pose relative to
// the parent at zero position.
struct Joint {
    std::string name, parent, child;
    Pose origin;
    pugi::xml_node node;
};

class UrdfLoader {
public:
    UrdfLoader(RobotModel& model, const std::string& source) : model_(model), reader_(source) {}

    void load(const pugi::xml_document& doc) {
        const pugi::xml_node robot = doc.document_element();
        if (std::string(robot.name()) != "robot") {
            throw ModelFileError(reader_.source() + ": the root element is <" + robot.name() +
                                 ">, a robot model file (URDF) has <robot>");
        }
        model_.name = robot.attribute("name").value();
        if (model_.name.empty()) reader_.fail(robot, "has no name attribute");
        // Gazebo colors must be known before read_bodies, where they override visual materials;
        // drive and sensor reading use joints_ and link_pose_ filled by read_tree.
        read_materials(robot);
        read_tree(robot);
        read_gazebo(robot);
        read_bodies();
        for (const pugi::xml_node& plugin : drive_plugins_) read_drive(plugin);
        for (const auto& [link, sensor] : sensors_) read_sensor(link, sensor);
    }

private:
    void read_materials(const pugi::xml_node& robot) {
        for (pugi::xml_node m : robot.children("material")) {
            Color c;
            // Only top-level materials carrying an rgba color get a name; a later material with
            // the same name replaces the earlier one.
            if (read_color(m, c)) named_colors_[m.attribute("name").value()] = c;
        }
    }

    bool read_color(const pugi::xml_node& material, Color& c) {
        const pugi::xml_node color = material.child("color");
        if (!color || !color.attribute("rgba")) return false;
        const std::vector<double> v =
            reader_.parse_numbers(color, color.attribute("rgba").value(), 4);
        // Four numbers are read, and the fourth (alpha) is dropped because Color keeps three.
        c = {v[0], v[1], v[2]};
        return true;
    }

    void read_tree(const pugi::xml_node& robot) {
        for (pugi::xml_node link : robot.children("link")) {
            const std::string name = link.attribute("name").value();
            if (name.empty()) reader_.fail(link, "has no name attribute");
            // emplace returns false when the name is already in links_.
            if (!links_.emplace(name, link).second) reader_.fail(link, "link name used twice");
        }
        if (links_.empty()) reader_.fail(robot, "holds no <link>");
        std::set<std::string> children;
        for (pugi::xml_node j : robot.children("joint")) {
            Joint joint;
            joint.node = j;
            joint.name = j.attribute("name").value();
            joint.parent = j.child("parent").attribute("link").value();
            joint.child = j.child("child").attribute("link").value();
            if (joint.name.empty()) reader_.fail(j, "has no name attribute");
            if (!links_.count(joint.parent)) {
                reader_.fail(j, "parent link \"" + joint.parent + "\" is not a link of the model");
            }
            if (!links_.count(joint.child)) {
                reader_.fail(j, "child link \"" + joint.child + "\" is not a link of the model");
            }
            // A link that is the child of two joints would get two poses, so it is rejected; a
            // repeated joint name is not checked, and the later joint replaces the earlier one in
            // joints_.
            if (!children.insert(joint.child).second) {
                reader_.fail(j, "link \"" + joint.child + "\" has two parent joints");
            }
            joint.origin = reader_.origin(j);
            joints_[joint.name] = joint;
        }
        std::vector<std::string> roots;
        for (const auto& [name, node] : links_) {
            // Roots are links that no joint names as child. A loop among other links, such as B
            // child of C and C child of B, still leaves one root; those links never get a pose,
            // and read_bodies and read_sensor skip them.
            if (!children.count(name)) roots.push_back(name);
        }
        if (roots.size() != 1) {
            reader_.fail(robot, "the links form " + std::to_string(roots.size()) +
                                    " trees; a model has exactly one root link");
        }
        model_.base_link = roots[0];
        link_pose_[roots[0]] = Pose{};
        // Joints at their zero position place every link in the root link's frame.
        bool grew = true;
        // Passes over joints_ in joint-name order repeat until one places no new link; a chain
        // whose joint names sort against the tree order needs one pass per level. The loop ends
        // because every pass that continues places at least one more link.
        while (grew) {
            grew = false;
            for (const auto& [name, joint] : joints_) {
                if (link_pose_.count(joint.parent) && !link_pose_.count(joint.child)) {
                    // The child's pose in the root frame is the parent's pose followed by the
                    // joint origin.
                    link_pose_[joint.child] = link_pose_[joint.parent].then(joint.origin);
                    grew = true;
                }
            }
        }
    }

    void read_gazebo(const pugi::xml_node& robot) {
        for (pugi::xml_node g : robot.children("gazebo")) {
            const std::string ref = g.attribute("reference").value();
            // An empty reference applies the element to the whole robot; a non-empty one must name
            // a link or a joint.
            if (!ref.empty() && !links_.count(ref) && !joints_.count(ref)) {
                reader_.fail(g, "reference \"" + ref + "\" is no link or joint of the model");
            }
            // Colors and sensors come only from elements that name a link; those naming a joint or
            // nothing contribute only their plug-ins.
            if (!ref.empty() && links_.count(ref)) {
                const std::string material = reader_.text(g, "material", "");
                Color c;
                if (!material.empty() && material_color(material, c)) gazebo_colors_[ref] = c;
                for (pugi::xml_node sensor : g.children("sensor"))
                    sensors_.emplace_back(ref, sensor);
            }
            for (pugi::xml_node plugin : g.children("plugin")) {
                const std::string file = plugin.attribute("filename").value();
                // The drive is recognized by a substring anywhere in the file name and only
                // collected here; it is read after the whole tree is known.
                if (file.find("gazebo_ros_diff_drive") != std::string::npos) {
                    drive_plugins_.push_back(plugin);
                } else {
                    model_.warnings.push_back(element_path(plugin) + ": plug-in " + file +
                                              " is not modelled");
                }
            }
        }
    }

    Shape read_shape(const pugi::xml_node& element, const std::string& link) {
        Shape s;
        // Names carry the link as prefix, so visual "chassis" of link "base" becomes
        // "base/chassis"; an unnamed element gives "base/".
        s.name = link + "/" + element.attribute("name").value();
        s.pose = reader_.origin(element);
        const pugi::xml_node geometry = element.child("geometry");
        if (!geometry) reader_.fail(element, "has no <geometry>");
        // Requires the attribute, parses exactly `count` numbers and rejects any negative one.
        auto attr = [&](const pugi::xml_node& n, const char* key, size_t count) {
            if (!n.attribute(key)) reader_.fail(n, std::string("has no ") + key + " attribute");
            const std::vector<double> v = reader_.parse_numbers(n, n.attribute(key).value(), count);
            for (double x : v) {
                if (x < 0) reader_.fail(n, std::string(key) + " must not be negative");
            }
            return v;
        };
        if (const pugi::xml_node box = geometry.child("box")) {
            const std::vector<double> v = attr(box, "size", 3);
            s.kind = Shape::box;
            s.size = {v[0], v[1], v[2]};
        } else if (const pugi::xml_node cyl = geometry.child("cylinder")) {
            s.kind = Shape::cylinder;
            // A cylinder keeps its radius in size.x and its length in size.z; a sphere keeps only
            // its radius in size.x.
            s.size = {attr(cyl, "radius", 1)[0], 0, attr(cyl, "length", 1)[0]};
        } else if (const pugi::xml_node sphere = geometry.child("sphere")) {
            s.kind = Shape::sphere;
            s.size = {attr(sphere, "radius", 1)[0], 0, 0};
        } else {
            // Any other geometry becomes a zero-size box with a warning, and it still enters
            // visuals or collisions.
            s.kind = Shape::box;
            s.size = {0, 0, 0};
            model_.warnings.push_back(element_path(geometry) +
                                      ": only box, cylinder and sphere "
                                      "are modelled");
        }
        return s;
    }

    void read_bodies() {
        for (const auto& [name, link] : links_) {
            const auto placed = link_pose_.find(name);
            // Links outside the root's tree have no pose and contribute no bodies.
            if (placed == link_pose_.end()) continue;
            for (pugi::xml_node visual : link.children("visual")) {
                Shape s = read_shape(visual, name);
                const pugi::xml_node material = visual.child("material");
                // Color precedence: an inline rgba first, else the top-level material of the same
                // name; a gazebo material on the link then overrides both. With none of these, the
                // shape's own default color stays.
                if (material) {
                    if (!read_color(material, s.color)) {
                        const auto named = named_colors_.find(material.attribute("name").value());
                        if (named != named_colors_.end()) s.color = named->second;
                    }
                }
                const auto gz = gazebo_colors_.find(name);
                if (gz != gazebo_colors_.end()) s.color = gz->second;
                model_.visuals.push_back(make_prism(s, placed->second));
            }
            for (pugi::xml_node collision : link.children("collision")) {
                model_.collisions.push_back(
                    make_prism(read_shape(collision, name), placed->second));
            }
        }
        const std::vector<Prism>& bodies =
            model_.collisions.empty() ? model_.visuals : model_.collisions;
        double r = 0.01;
        double zmin = 1e300, zmax = -1e300;
        for (const Prism& p : bodies) {
            // The radius is the farthest footprint vertex from the base origin, at least 0.01; a
            // vertex at (0.1, 0.05) gives about 0.112.
            for (const Vec2& v : p.foot) r = std::max(r, std::hypot(v.x, v.y));
            zmin = std::min(zmin, p.zmin);
            zmax = std::max(zmax, p.zmax);
        }
        model_.radius = r;
        // With no bodies at all, the height range is 0 to 0.05.
        model_.zmin = bodies.empty() ? 0 : zmin;
        model_.zmax = bodies.empty() ? 0.05 : zmax;
    }

    void read_drive(const pugi::xml_node& plugin) {
        if (model_.drive) reader_.fail(plugin, "a second differential drive plug-in");
        DriveSpec d;
        const RosParams ros = read_ros_params(plugin);
        const std::string node = plugin.attribute("name").value();
        // Topics are resolved with the plug-in's <ros> namespace and remappings, using the
        // plug-in's name attribute as the node name.
        d.cmd_topic = resolve_topic(ros, node, "cmd_vel");
        d.odom_topic = resolve_topic(ros, node, "odom");
        d.odom_frame = reader_.text(plugin, "odometry_frame", d.odom_frame);
        d.base_frame = reader_.text(plugin, "robot_base_frame", d.base_frame);
        d.rate = reader_.number(plugin, "update_rate", d.rate);
        // The negated test also rejects NaN; a rate of zero is then taken as 1000.
        if (!(d.rate >= 0)) reader_.fail(plugin.child("update_rate"), "must not be negative");
        if (d.rate == 0) d.rate = 1000;
        d.publish_odom = reader_.flag(plugin, "publish_odom", true);
        // The default "1" makes world odometry the choice unless the file says otherwise.
        const std::string source = reader_.text(plugin, "odometry_source", "1");
        if (source == "1" || source == "world") {
            d.world_source = true;
        } else if (source == "0" || source == "encoder") {
            d.world_source = false;
        } else {
            reader_.fail(plugin.child("odometry_source"), "must be 0 (encoder) or 1 (world)");
        }
        // Both wheel joints must name joints of the model; nothing else is read from them.
        for (const char* key : {"left_joint", "right_joint"}) {
            const std::string joint = reader_.text(plugin, key, "");
            if (joint.empty()) reader_.fail(plugin, std::string("names no ") + key);
            if (!joints_.count(joint)) {
                reader_.fail(plugin.child(key), "\"" + joint + "\" is no joint of the model");
            }
        }
        d.wheel_separation = reader_.positive(plugin, "wheel_separation", d.wheel_separation);
        d.wheel_diameter = reader_.positive(plugin, "wheel_diameter", d.wheel_diameter);
        model_.drive = d;
    }

    void read_sensor(const std::string& link, const pugi::xml_node& sensor) {
        const std::string type = sensor.attribute("type").value();
        const auto placed = link_pose_.find(link);
        // Sensors on links outside the root's tree are dropped without a warning.
        if (placed == link_pose_.end()) return;
        if (type == "camera") {
            model_.cameras.push_back(read_camera_sensor(reader_, sensor, placed->second, link));
        } else if (type == "ray" || type == "gpu_ray") {
            read_laser(link, sensor, placed->second);
        } else {
            model_.warnings.push_back(element_path(sensor) + ": sensor type \"" + type +
                                      "\" is not modelled");
        }
    }

    void read_laser(const std::string& link, const pugi::xml_node& sensor, const Pose& frame) {
        LaserSpec l;
        l.name = sensor.attribute("name").value();
        // The link's pose followed by the sensor's own pose puts the laser in the base frame.
        l.pose = frame.then(reader_.pose(sensor));
        l.rate = reader_.number(sensor, "update_rate", l.rate);
        // The negated range test also rejects NaN.
        if (!(l.rate > 0 && l.rate <= 1000)) {
            reader_.fail(sensor.child("update_rate"), "must lie above 0 and up to 1000");
        }
        const pugi::xml_node ray = sensor.child("ray");
        if (!ray) reader_.fail(sensor, "has no <ray> element");
        const pugi::xml_node horizontal = ray.child("scan").child("horizontal");
        if (!horizontal) reader_.fail(ray, "has no <scan><horizontal> element");
        const double samples = reader_.number(horizontal, "samples", 640);
        // Checked before the cast, so the static_cast below always gets a whole value in range.
        if (!(samples >= 1 && samples <= 100000 && samples == std::floor(samples))) {
            reader_.fail(horizontal.child("samples"), "must be a whole number from 1 to 100000");
        }
        l.samples = static_cast<int>(samples);
        l.min_angle = reader_.number(horizontal, "min_angle", 0);
        // Both angles default to 0, so a scan without them has zero width; equal angles are
        // allowed.
        l.max_angle = reader_.number(horizontal, "max_angle", 0);
        if (l.max_angle < l.min_angle) reader_.fail(horizontal, "max_angle lies below min_angle");
        const pugi::xml_node range = ray.child("range");
        if (!range) reader_.fail(ray, "has no <range> element");
        l.range_min = reader_.number(range, "min", 0);
        l.range_max = reader_.positive(range, "max", 0);
        // range_max must be positive, and min must lie in 0 <= min < max.
        if (l.range_min < 0 || l.range_min >= l.range_max) {
            reader_.fail(range, "needs 0 <= min < max");
        }
        bool published = false;
        for (pugi::xml_node plugin : sensor.children("plugin")) {
            const std::string file = plugin.attribute("filename").value();
            // Only gazebo_ros_ray_sensor plug-ins with LaserScan output count. Their default
            // output is PointCloud2, so output_type must be set, and when several plug-ins qualify
            // the last one sets topic and frame.
            if (file.find("gazebo_ros_ray_sensor") == std::string::npos) continue;
            const std::string output =
                reader_.text(plugin, "output_type", "sensor_msgs/PointCloud2");
            if (output != "sensor_msgs/LaserScan") {
                model_.warnings.push_back(element_path(plugin) + ": output type " + output +
                                          " is not modelled; only sensor_msgs/LaserScan");
                continue;
            }
            l.topic =
                resolve_topic(read_ros_params(plugin), plugin.attribute("name").value(), "~/out");
            l.frame_id = reader_.text(plugin, "frame_name", link);
            published = true;
        }
        if (!published) {
            model_.warnings.push_back(element_path(sensor) + ": no ROS plug-in publishes it");
        }
        // The laser is kept even when nothing publishes it, with the warning above.
        model_.lasers.push_back(l);
    }

    RobotModel& model_;
    XmlReader reader_;
    std::map<std::string, pugi::xml_node> links_;
    std::map<std::string, Joint> joints_;
    std::map<std::string, Pose> link_pose_;
    std::map<std::string, Color> named_colors_;
    std::map<std::string, Color> gazebo_colors_;
    std::vector<std::pair<std::string, pugi::xml_node>> sensors_;
    std::vector<pugi::xml_node> drive_plugins_;
};

}  // namespace

RobotModel parse_robot_model(const std::string& text, const std::string& source) {
    pugi::xml_document doc;
    parse_xml(doc, text, source);
    RobotModel model;
    model.source = source;
    // The loader fills `model` in place, with source already set so it can appear in what is
    // reported.
    UrdfLoader(model, source).load(doc);
    return model;
}

}  // namespace sim
