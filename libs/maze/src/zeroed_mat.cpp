#include "zeroed_mat.h"

#include <opencv2/core/types_c.h>

#include <cstdlib>
#include <new>

namespace maze {
namespace {

// OpenCV's standard allocation, with calloc in place of its own malloc: the C library
// hands out large blocks as fresh zero pages without writing them.
class ZeroedAllocator : public cv::MatAllocator {
public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data0, size_t* step,
                           cv::AccessFlag, cv::UMatUsageFlags) const override {
        size_t total = CV_ELEM_SIZE(type);
        for (int i = dims - 1; i >= 0; --i) {
            if (step) {
                if (data0 && step[i] != CV_AUTO_STEP) {
                    CV_Assert(total <= step[i]);
                    total = step[i];
                } else {
                    step[i] = total;
                }
            }
            total *= static_cast<size_t>(sizes[i]);
        }
        uchar* data = static_cast<uchar*>(data0);
        if (!data) {
            data = static_cast<uchar*>(std::calloc(total ? total : 1, 1));
            if (!data) throw std::bad_alloc();
        }
        auto* u = new cv::UMatData(this);
        u->data = u->origdata = data;
        u->size = total;
        if (data0) u->flags |= cv::UMatData::USER_ALLOCATED;
        return u;
    }
    bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override {
        return u != nullptr;
    }
    void deallocate(cv::UMatData* u) const override {
        if (!u) return;
        CV_Assert(u->urefcount == 0 && u->refcount == 0);
        if (!(u->flags & cv::UMatData::USER_ALLOCATED)) std::free(u->origdata);
        delete u;
    }
};

}  // namespace

cv::Mat zeroed_mat(int rows, int cols, int type) {
    // Never destroyed: pictures made with it may live until the process ends.
    static const ZeroedAllocator* const allocator = new ZeroedAllocator;
    cv::Mat m;
    m.allocator = const_cast<ZeroedAllocator*>(allocator);
    m.create(rows, cols, type);
    m.allocator = nullptr;  // copies and later re-creations take the default allocation
    return m;
}

}  // namespace maze
