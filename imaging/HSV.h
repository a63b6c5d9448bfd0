// Conversion of one colour between 8-bit red, green and blue and 8-bit hue,
// saturation and lightness in the double-cone model: lightness is the mean
// of the largest and smallest channel, and saturation is measured against
// it. Hue runs over 255 steps for the full circle; 0 (and 255) is red.
//
// Pure functions: any thread may call them.

#pragma once

// Writes the hue, saturation and lightness of the colour. For black or a
// grey the hue output is left as it was, since such a colour has no hue.
void Mr_RGB_to_HSV(unsigned char red, unsigned char green, unsigned char blue, unsigned char* hue, unsigned char* saturation, unsigned char* lightness);

// Writes the red, green and blue of the colour. A hue of 255 is taken as 0.
void Mr_HSV_to_RGB(unsigned char hue, unsigned char saturation, unsigned char lightness, unsigned char* red, unsigned char* green, unsigned char* blue);
