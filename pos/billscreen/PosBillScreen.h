#pragma once

// The till's bill screen lives beside this file.
