// The menus, the tool bar and the chart's pop-up menu of the whole program,
// item for item (caption, separators, checkable, enabled), without a file
// and with one, against the tree kept in menu_tree.txt. The commands are
// declared by the modules that own them; this holds their places in the
// menus where they were.
#include "analysis/main/TForm1.h"
#include "analysis/main/testing/VelmoraInTempDir.h"
#include "platform/testing/AccessKeys.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Flags(const QAction* a) {
    std::string s = a->isEnabled() ? "" : " [off]";
    if (a->isCheckable()) s += a->isChecked() ? " [checked]" : " [checkable]";
    if (!a->isVisible()) s += " [hidden]";
    return s;
}

void DumpMenu(const QList<QAction*>& actions, int depth, std::ostream& out) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    for (const QAction* a : actions) {
        if (a->isSeparator()) {
            out << indent << "----\n";
            continue;
        }
        out << indent << a->text().toStdString() << Flags(a) << "\n";
        if (a->menu()) DumpMenu(a->menu()->actions(), depth + 1, out);
    }
}

std::string Tree(velmora::TForm1& f) {
    std::ostringstream out;
    out << "menus\n";
    DumpMenu(f.menuBar()->actions(), 1, out);
    out << "tool bar\n";
    for (const QAction* a : f.ToolBar1->actions()) {
        if (a->isSeparator())
            out << "  ----\n";
        else
            out << "  " << a->toolTip().toStdString() << Flags(a) << "\n";
    }
    out << "pop-up\n";
    DumpMenu(f.PopupMenu1->actions(), 1, out);
    std::vector<std::string> shared;
    platformtest::SharedAccessKeys(f.menuBar()->actions(), "", shared);
    platformtest::SharedAccessKeys(f.PopupMenu1->actions(), "pop-up", shared);
    out << "access keys shared\n";
    for (const std::string& line : shared)
        out << "  " << line << "\n";
    return out.str();
}

std::string Kept() {
    std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/analysis/main/tests/menu_tree.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(MenuTree, ItemForItemAsKeptWithoutAndWithAFile) {
    velmoratest::VelmoraInTempDir v("menu-tree");
    // Every command has its menu item, tool button or pop-up item; the kept
    // tree holds them all, so a command lost or added shows there.
    for (const auto& c : v.app.Commands.Commands())
        EXPECT_TRUE(v.f.Command(c.Id) || v.f.ToolButton(c.Id) || v.f.PopupItem(c.Id)) << c.Id;
    const std::string without = Tree(v.f);
    testfiles::Series s;
    s.NS = 64;
    s.Items = {"u", "v"};
    s.Units = {"cm/s", "cm/s"};
    s.A = {0.1f, 0.1f};
    s.B = {0, 0};
    ASSERT_TRUE(v.WriteAndOpen("two.sdf", s));
    const std::string with = Tree(v.f);
    const std::string tree = "without a file\n" + without + "with a file\n" + with;
    if (const char* out = std::getenv("MENU_TREE_OUT")) std::ofstream(out) << tree;
    EXPECT_EQ(tree, Kept());
}

} // namespace
