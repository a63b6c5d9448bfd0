// The application framework's public headers.

#pragma once
