/*
 * Declares Register, taking a Window that is only forward-declared here.
 */
#pragma once
class Window;
void Register(Window& w);
