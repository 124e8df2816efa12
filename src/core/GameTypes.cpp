// Registration of the game's component types lives with each folder; this
// unit keeps the game library non-empty until the first folder lands.
