#pragma once

// The till's customer display and cash drawer drivers live beside this file.
