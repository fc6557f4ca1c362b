/*
 * Checks how a view maps a design resolution of 640 by 960 onto frames of other sizes. A table
 * gives the scales and the visible size that must follow from a frame size and a policy, and each
 * row is run through two views: one gets the frame size first, the other gets the design
 * resolution first and is resized afterwards. Both must end with the same numbers, whatever the
 * order of the calls. A last test covers a view without a design resolution.
 */
#include "engine/GLView.h"

#include <gtest/gtest.h>

namespace {

using engine::ResolutionPolicy;

struct PolicyCase {
    const char* name;
    float frameW, frameH;
    ResolutionPolicy policy;
    float scaleX, scaleY;
    float visibleW, visibleH;
};

// NO_BORDER takes the larger of the two axis ratios and SHOW_ALL the smaller. For 768x1024 they
// are 768 / 640 = 1.2 and 1024 / 960 = 1.067, so NO_BORDER shows 1024 / 1.2 = 853.3 units of
// height and cuts off the rest.
const PolicyCase kCases[] = {
    // The game's own design size on common portrait screens.
    { "720x1280 no border", 720, 1280, ResolutionPolicy::NO_BORDER, 4.f / 3, 4.f / 3, 540, 960 },
    { "1080x1920 no border", 1080, 1920, ResolutionPolicy::NO_BORDER, 2, 2, 540, 960 },
    { "768x1024 no border", 768, 1024, ResolutionPolicy::NO_BORDER, 1.2f, 1.2f, 640, 1024 / 1.2f },
    { "640x960 no border", 640, 960, ResolutionPolicy::NO_BORDER, 1, 1, 640, 960 },
    { "1280x720 no border", 1280, 720, ResolutionPolicy::NO_BORDER, 2, 2, 640, 360 },
    { "720x1280 show all", 720, 1280, ResolutionPolicy::SHOW_ALL, 1.125f, 1.125f, 640, 960 },
    { "768x1024 show all", 768, 1024, ResolutionPolicy::SHOW_ALL, 1024.f / 960, 1024.f / 960, 640, 960 },
    { "720x1280 exact fit", 720, 1280, ResolutionPolicy::EXACT_FIT, 1.125f, 4.f / 3, 640, 960 },
    { "768x1024 exact fit", 768, 1024, ResolutionPolicy::EXACT_FIT, 1.2f, 1024.f / 960, 640, 960 },
};

void ExpectCase(const engine::GLView& view, const PolicyCase& c)
{
    EXPECT_FLOAT_EQ(view.getScaleX(), c.scaleX);
    EXPECT_FLOAT_EQ(view.getScaleY(), c.scaleY);
    const engine::Size visible = view.getVisibleSize();
    EXPECT_FLOAT_EQ(visible.width, c.visibleW);
    EXPECT_FLOAT_EQ(visible.height, c.visibleH);
}

} // namespace

TEST(GLView, PoliciesScaleTheDesignResolutionOntoTheFrame)
{
    for (const PolicyCase& c : kCases) {
        SCOPED_TRACE(c.name);
        engine::GLView frameFirst("view");
        frameFirst.setFrameSize(c.frameW, c.frameH);
        frameFirst.setDesignResolutionSize(640, 960, c.policy);
        ExpectCase(frameFirst, c);
        EXPECT_EQ(frameFirst.getResolutionPolicy(), c.policy);
        EXPECT_FLOAT_EQ(frameFirst.getDesignResolutionSize().width, 640);
        EXPECT_FLOAT_EQ(frameFirst.getDesignResolutionSize().height, 960);

        // A surface that changes size after the design resolution was set.
        engine::GLView designFirst("view");
        // A square frame gives scales found in no row, so values kept from this first size would
        // fail the check.
        designFirst.setFrameSize(100, 100);
        designFirst.setDesignResolutionSize(640, 960, c.policy);
        designFirst.setFrameSize(c.frameW, c.frameH);
        ExpectCase(designFirst, c);
    }
}

TEST(GLView, WithoutDesignResolutionAPointIsADesignUnit)
{
    engine::GLView view("view");
    view.setFrameSize(720, 1280);
    EXPECT_EQ(view.getName(), "view");
    EXPECT_FLOAT_EQ(view.getScaleX(), 1);
    EXPECT_FLOAT_EQ(view.getScaleY(), 1);
    EXPECT_FLOAT_EQ(view.getVisibleSize().width, 720);
    EXPECT_FLOAT_EQ(view.getVisibleSize().height, 1280);
    EXPECT_FLOAT_EQ(view.getFrameSize().width, 720);
    EXPECT_FLOAT_EQ(view.getFrameSize().height, 1280);
}
