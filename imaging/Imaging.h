// The imaging library's public headers.

#pragma once
