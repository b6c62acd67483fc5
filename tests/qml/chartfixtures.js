.pragma library

// A result as the device reports it: -2.50 / -0.75 x 10 over a 5 mm pupil with the
// usual higher-order terms (micrometres, z0 … z20).
var typicalEye = [0, 0, 0, -0.1637, 2.5936, -0.4496, 0.04, -0.09, 0.06, -0.03, 0.02, 0.02, 0.08, -0.02, 0.01,
                  0, 0.01, -0.01, 0.005, 0, 0.01]
var typicalPupil = 5.0
// Mixed astigmatism, +1.00 / -2.00 x 180 over 5 mm: a saddle whose rise and fall are
// alike.
var mixedAstigmatism = [0, 0, 0, 0, 0, -1.2756, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]
