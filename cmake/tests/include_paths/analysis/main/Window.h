#pragma once
// A tree header the module below names.
