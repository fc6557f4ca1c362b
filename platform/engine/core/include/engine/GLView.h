#pragma once
// The GL view: the frame size the host's surface has and the design resolution
// the game lays itself out in.

#include "engine/Geometry.h"

#include <string>

namespace engine {

enum class ResolutionPolicy {
    EXACT_FIT,
    // Fills the whole screen keeping the aspect ratio; what overflows is cropped.
    NO_BORDER,
    SHOW_ALL,
};

class GLView {
public:
    explicit GLView(const std::string& name)
        : m_name(name)
    {
    }
    const std::string& getName() const { return m_name; }

    void setFrameSize(float width, float height);
    const Size& getFrameSize() const { return m_frame; }

    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const Size& getDesignResolutionSize() const { return m_design; }
    ResolutionPolicy getResolutionPolicy() const { return m_policy; }
    // Points per design unit on each axis (equal under NO_BORDER and SHOW_ALL).
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    // The part of the design area that is on screen, in design units.
    Size getVisibleSize() const;

private:
    void updateScale();

    std::string m_name;
    Size m_frame;
    Size m_design;
    ResolutionPolicy m_policy = ResolutionPolicy::SHOW_ALL;
    float m_scaleX = 1;
    float m_scaleY = 1;
};

} // namespace engine
