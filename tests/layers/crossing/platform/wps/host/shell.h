/* The shell host, which a class library may not see. */
