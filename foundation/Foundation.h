// The foundation layer's public headers.

#pragma once
