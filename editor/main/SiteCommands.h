#pragma once
// The site window "位置情報": its command, its place in the settings file,
// and the site and declination the importers take (EditorContext's
// SiteWindow).
namespace quillon {
class ModuleContext;
}

namespace quillon::site {

void Register(quillon::ModuleContext& app);

} // namespace quillon::site
