// One translation unit for every library of the small house.
