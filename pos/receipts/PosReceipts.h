#pragma once

// The till's receipts and kitchen tickets live beside this file.
