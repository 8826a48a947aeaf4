/*
 * Builds a CameraParams from a camera sensor element. read_camera_sensor starts from the struct's
 * defaults, replaces each value the XML gives, checks ranges through reader.fail, and takes the
 * topic and frame id from a ROS camera plug-in when one is present. positive_int is the range
 * check used for the image size.
 */
#include "camera_params.h"

#include "ros_names.h"

#include <cmath>
#include <string>

namespace sim {

// The negated test also rejects NaN: 320.5 and 0 fail, 640 passes.
static int positive_int(const XmlReader& reader, const pugi::xml_node& parent, const char* name,
                        int fallback) {
    const double v = reader.number(parent, name, fallback);
    if (!(v >= 1 && v <= 10000 && v == std::floor(v))) {
        reader.fail(parent.child(name), "must be a whole number from 1 to 10000");
    }
    return static_cast<int>(v);
}

CameraParams read_camera_sensor(const XmlReader& reader, const pugi::xml_node& sensor,
                                const Pose& frame, const std::string& link_name) {
    CameraParams cam;
    cam.name = sensor.attribute("name").value();
    cam.pose = frame.then(reader.pose(sensor));
    const double rate = reader.number(sensor, "update_rate", 30);
    if (!(rate >= 0)) reader.fail(sensor.child("update_rate"), "must not be negative");
    // An absent rate and a rate of 0 both end as 30; the "!(rate >= 0)" test above also catches
    // NaN.
    cam.rate = rate > 0 ? rate : 30;  // 0 asks for every frame the renderer can make
    const pugi::xml_node camera = sensor.child("camera");
    if (camera) {
        cam.hfov = reader.positive(camera, "horizontal_fov", cam.hfov);
        if (cam.hfov >= M_PI) reader.fail(camera.child("horizontal_fov"), "must be below pi");
        const pugi::xml_node image = camera.child("image");
        if (image) {
            cam.width = positive_int(reader, image, "width", cam.width);
            cam.height = positive_int(reader, image, "height", cam.height);
        }
        const pugi::xml_node clip = camera.child("clip");
        if (clip) {
            cam.near_clip = reader.positive(clip, "near", cam.near_clip);
            cam.far_clip = reader.positive(clip, "far", cam.far_clip);
            // Checked only when a <clip> element exists; the defaults 0.1 and 100 already satisfy
            // it.
            if (cam.far_clip <= cam.near_clip) reader.fail(clip, "far must lie beyond near");
        }
    }
    // Only plug-ins whose filename contains gazebo_ros_camera count, and if several do, the last
    // one sets topic and frame id. Without any, topic stays empty.
    for (pugi::xml_node plugin : sensor.children("plugin")) {
        const std::string file = plugin.attribute("filename").value();
        if (file.find("gazebo_ros_camera") == std::string::npos) continue;
        const RosParams ros = read_ros_params(plugin);
        const std::string camera_name = reader.text(plugin, "camera_name", cam.name);
        cam.topic =
            resolve_topic(ros, plugin.attribute("name").value(), camera_name + "/image_raw");
        cam.frame_id = reader.text(plugin, "frame_name", link_name);
    }
    return cam;
}

}  // namespace sim
