// The modules' objects: found by type and interface, objects made on first
// use made exactly once and only when found, destroyed in reverse order of
// their making.
#include "core/ModuleObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test clears this log first, and destructors append to it, so comparing it after the
// ModuleObjects scope closes shows which objects the container destroyed and in what order.
std::vector<std::string> destroyed;

struct Shape {
    virtual ~Shape() = default;
    virtual std::string Name() const = 0;
};
struct Square : Shape {
    explicit Square(std::string n) : name(std::move(n)) {}
    ~Square() override { destroyed.push_back(name); }
    std::string Name() const override { return name; }
    std::string name;
};
// Circle derives from nothing, so it can be found only by its own type, and its destructor logs
// under a fixed name.
struct Circle {
    ~Circle() { destroyed.push_back("circle"); }
    Square* neighbour = nullptr;
};

TEST(ModuleObjects, MadeOnFirstUseOnceWhenFoundByTypeOrInterface) {
    destroyed.clear();
    int made = 0;
    {
        core::ModuleObjects o;
        // Registering with Square and Shape lets Has, IfMade and Find answer for either type, but
        // the maker runs only when an object is first looked up through Find or Get.
        o.AddOnFirstUse<Square, Shape>([&] {
            ++made;
            return std::make_unique<Square>("square");
        });
        EXPECT_TRUE(o.Has<Square>());
        EXPECT_TRUE(o.Has<Shape>());
        EXPECT_EQ(o.IfMade<Square>(), nullptr);
        EXPECT_EQ(o.IfMade<Shape>(), nullptr);
        EXPECT_EQ(made, 0);
        Shape* s = o.Find<Shape>(); // through the interface
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Name(), "square");
        // Get<Square> hands back the object Find<Shape> made, so the counter stays at 1 and the
        // Square and Shape lookups compare equal.
        EXPECT_EQ(&o.Get<Square>(), s);
        EXPECT_EQ(o.IfMade<Square>(), s);
        EXPECT_EQ(made, 1);
        EXPECT_EQ(o.Find<Circle>(), nullptr); // not registered
    }
    EXPECT_EQ(destroyed, std::vector<std::string>{"square"});
}

TEST(ModuleObjects, AMakerFindsWhatItNeedsWhichIsDestroyedAfterIt) {
    destroyed.clear();
    {
        core::ModuleObjects o;
        o.Add(std::make_unique<Square>("first"));
        // The maker captures the container by reference and looks up the Square while it runs;
        // IfMade<Circle> stays null until the maker returns.
        o.AddOnFirstUse<Circle>([&o] {
            auto c = std::make_unique<Circle>();
            c->neighbour = o.Find<Square>();
            EXPECT_EQ(o.IfMade<Circle>(), nullptr); // not made twice while making
            return c;
        });
        EXPECT_EQ(o.Get<Circle>().neighbour, o.IfMade<Square>());
    }
    // "first" was in place before the circle was made, so destroying in reverse order of making
    // logs the circle first.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"circle", "first"}));
}

TEST(ModuleObjects, MakeAllMakesThoseNotMadeInTheirOrder) {
    destroyed.clear();
    {
        core::ModuleObjects o;
        o.AddOnFirstUse<Square, Shape>([] { return std::make_unique<Square>("square"); });
        o.AddOnFirstUse<Circle>([] { return std::make_unique<Circle>(); });
        Circle* c = o.Find<Circle>();
        o.MakeAll();
        EXPECT_EQ(o.IfMade<Circle>(), c); // not made again
        ASSERT_NE(o.IfMade<Shape>(), nullptr);
    }
    // The circle was made by Find at 119 and the square only by MakeAll at 120, so the square is
    // destroyed first even though it was registered first.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"square", "circle"}));
}

TEST(ModuleObjects, NeverMadeNeverDestroyed) {
    destroyed.clear();
    {
        core::ModuleObjects o;
        o.AddOnFirstUse<Square>([] { return std::make_unique<Square>("never"); });
    }
    // The maker never ran, so no Square exists and nothing is logged.
    EXPECT_TRUE(destroyed.empty());
}

} // namespace
