#pragma once

// The reports' routines without windows live beside this file.
