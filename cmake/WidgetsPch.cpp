// The object that carries the precompiled Qt Widgets and QCustomPlot headers.
