// Anchor of the member services library; its services live beside this file.
