// Names that only contain the main window's state class: kept.
struct TChannelLists {};
int ChannelListRows = 0;
