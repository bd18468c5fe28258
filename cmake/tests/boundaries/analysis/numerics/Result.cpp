// A plain field that shares a hook's name, in a source that sees no such
// hook: no match.
struct Result {
    int OpenEditor = 0;
};

void Fill(Result& r) {
    r.OpenEditor = 1;
}

// A command id declared outside a CommandIds.h: refused.
inline constexpr core::CommandId Stray{"Stray"};
